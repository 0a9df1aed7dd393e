#pragma once

#include <QString>

class QWidget;

// What Compare with Mixer asks on a page that shows one part: the whole
// mixer, or only that part, which reads in seconds instead of most of a
// minute.
class CompareQuestion
{
public:
    enum class Answer
    {
        WholeMixer,
        Part,
        Cancel,
    };

    struct Choice
    {
        QString Part;       // as the pages name it: "Zone 3", "Input 2", "the system settings"
        qint64 WholeMs = 0; // what the line's timing gives each read
        qint64 PartMs = 0;
    };

    // "Compare the pages with the whole QVR-1 (about 48 s), or with Zone 3
    // alone (about 4 s)?"
    static QString Text(const Choice &choice);
    // Asks in a box ("CompareQuestionBox") with the buttons "Whole Mixer",
    // the part's name and Cancel; the part is the default, Escape or
    // closing the box cancels.
    static Answer Ask(QWidget *parent, const Choice &choice);
};
