/*
 * Names and titles the run dialog; Progress2 stays null until assigned.
 */
#include "notebook/progress2.h"

TProgress2 *Progress2 = nullptr;

TProgress2::TProgress2(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Progress2"));
    setWindowTitle(QStringLiteral("Execute"));
}
