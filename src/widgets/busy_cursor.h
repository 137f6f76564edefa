#pragma once
// The hourglass while an operation runs: set by the constructor, taken back
// by the destructor (also when an exception passes). Nothing happens without
// a widget application (headless runs and tests).
#include <QApplication>

class BusyCursor
{
public:
    BusyCursor()
    {
        if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_set = true;
        }
    }
    ~BusyCursor() { restore(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

    void restore()
    {
        if (m_set)
            QApplication::restoreOverrideCursor();
        m_set = false;
    }

private:
    bool m_set = false;
};
