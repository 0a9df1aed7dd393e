#pragma once

#include <QString>

#include "CommandChannel.h"
#include "LineDevicePort.h"
#include "LineWorker.h"
#include "Result.h"

// Opens the worker's own serial port on `device` (the simulator's
// pseudo-terminal), on the line thread, as the benchmarks start.
inline Result OpenWorkerPort(LineWorker &worker, const QString &device)
{
    return worker.RunSync([&device](CommandChannel &c) {
        return static_cast<LineDevicePort &>(c.Port()).OpenDevice(device)
                   ? Result::Success()
                   : Result::Failure(QStringLiteral("cannot open %1").arg(device));
    });
}
