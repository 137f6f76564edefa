#pragma once
// Set-up of the tests that open data files through the program's data set:
// the opening fixtures copied into the test's folder, stand-ins for the
// recorder and the menus, and the data set closed again afterwards.
#include "core/shell_services.h"
#include "data/data_set.h"
#include "data_test_support.h"
#include "platform/ini_file.h"

#include <QDirIterator>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + QDir(from).relativeFilePath(path);
        if (QFileInfo(path).isDir())
            QDir().mkpath(target);
        else
            QFile::copy(path, target);
    }
}

class OpenedDataTest : public DataModelTest
{
protected:
    QStringList recorded;
    int menuUpdates = 0;
    int chooserRefreshes = 0;
    QString survey;  // the copy of opening/survey.kprj

    void SetUp() override
    {
        DataModelTest::SetUp();
        copyTree(QStringLiteral(TOLVARA_FIXTURES) + "/data/opening/", folder);
        survey = folder + "survey.kprj";
        ShellHooks = ShellServices{};
        ShellHooks.recordingOn = [] { return true; };
        ShellHooks.addScriptLine = [this](const QString &line) { recorded << line; };
        ShellHooks.updateMenus = [this] { ++menuUpdates; };
        ShellHooks.refreshChooser = [this] { ++chooserRefreshes; };
        ShellHooks.showDataWindow = [] {};
        ShellHooks.setGauge = [](int) {};
    }

    void TearDown() override
    {
        DataSet &data = TheDataSet();
        DataModified = false;
        data.CloseDataFile();
        data.hooks = DataSet::Hooks{};
        data.Caption = QStringLiteral("Data - NONE");
        SiblingProjectOpen = false;
        ShellHooks = ShellServices{};
        DataModelTest::TearDown();
    }

    // Opens survey.kprj and forgets the boxes and lines it made.
    void openSurvey()
    {
        ASSERT_TRUE(TheDataSet().OpenDataFile(survey));
        InteractionService::instance().clearShownBoxes();
        recorded.clear();
    }

    static QString historyKey(int n)
    {
        return QString::fromUtf8(MainIni->readBytes("DATA FILES", QString::number(n)));
    }

    static QStringList errorTexts()
    {
        QStringList texts;
        for (const BoxRecord &b : boxes())
            if (b.kind == BoxKind::Error)
                texts << b.text;
        return texts;
    }
};
