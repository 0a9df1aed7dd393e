#pragma once

#include <QString>

class QWidget;

// What Send Changes asks before it sends parts whole because nothing of
// them is known on the mixer, as Send All asks before it sends everything:
// with nothing known it would be a whole Send All, and a read first lets it
// send only what differs.
class SendChangesQuestion
{
public:
    enum class Answer
    {
        ReadFirst,
        Send,
        Cancel,
    };

    struct Cost
    {
        int WholeParts = 0; // parts that would go whole
        int Commands = 0;   // of the whole Send Changes
        qint64 Ms = 0;      // what the line's timing gives it
    };

    // "What the QVR-1 holds of 20 parts is not known: Send Changes would send
    // them whole, 345 commands in about 1 min 23 s."
    static QString Text(const Cost &cost);
    // Asks in a box ("SendChangesQuestionBox"); Read QVR1 First is the
    // default, Escape or closing the box cancels.
    static Answer Ask(QWidget *parent, const Cost &cost);
};
