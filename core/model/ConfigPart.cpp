/*
 * Numbers the parts of a configuration in one fixed order and names them, with IsValidPart as the
 * gate before a position is used as an index.
 */
#include "ConfigPart.h"

#include "Choices.h"
#include "DeviceConfig.h"

bool IsValidPart(const ConfigPart &part)
{
    switch (part.Kind) {
    case ConfigPart::Kind::Output:
        return part.Position >= 0 && part.Position < OutputCount;
    case ConfigPart::Kind::Input:
        return part.Position >= 0 && part.Position < InputCount;
    case ConfigPart::Kind::System:
        return true;
    }
    return false;
}

const QList<ConfigPart> &AllParts()
{
    // Built on the first call and shared from then on. SettingTable.cpp finds a part's settings by
    // its place in this order, so PartIndex there must change with it.
    static const QList<ConfigPart> parts = [] {
        QList<ConfigPart> list;
        for (int position = 0; position < OutputCount; ++position)
            list << ConfigPart::Output(position);
        for (int position = 0; position < InputCount; ++position)
            list << ConfigPart::Input(position);
        list << ConfigPart::System();
        return list;
    }();
    return parts;
}

QString PartName(const ConfigPart &part)
{
    // Must come first: at() needs an index inside the list.
    if (!IsValidPart(part))
        return {};
    switch (part.Kind) {
    case ConfigPart::Kind::Output:
        return Choices::Outputs().at(part.Position);
    case ConfigPart::Kind::Input:
        return Choices::Inputs().at(part.Position);
    case ConfigPart::Kind::System:
        break;
    }
    return QStringLiteral("System");
}

QString PartPhrase(const ConfigPart &part)
{
    return part.Kind == ConfigPart::Kind::System ? QStringLiteral("the system settings") : PartName(part);
}
