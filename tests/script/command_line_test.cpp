// Scripts named on the command line run as batch jobs without a screen:
// the program ends by itself with an exit code that says how the run went.
#include "notebook/notebook_file.h"
#include "notebook/notebook_model.h"
#include "platform/xbase/table.h"
#include "qstring_print.h"
#include "temp_home.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct Outcome
{
    int exitCode = -1;
    QString errors;  // standard error
};

class CommandLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home.setEnv("QT_QPA_PLATFORM", "offscreen");
        folder = home.root() + "jobs/";
        QDir().mkpath(folder);
    }

    QString writeScript(const QString &name, const QByteArray &text)
    {
        QFile f(folder + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return folder + name;
    }

    Outcome runProgram(const QString &argument)
    {
        QProcess program;
        program.setWorkingDirectory(folder);
        program.start(TOLVARA_BINARY_DIR "/tolvara", {argument});
        Outcome outcome;
        if (!program.waitForStarted(10000) || !program.waitForFinished(60000)) {
            program.kill();
            program.waitForFinished();
            return outcome;
        }
        outcome.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -2;
        outcome.errors = QString::fromUtf8(program.readAllStandardError());
        return outcome;
    }

    ScopedTempHome home;
    QString folder;
};

TEST_F(CommandLineTest, ExitCodesSayHowTheRunWent)
{
    struct Case
    {
        const char *name;
        QByteArray script;
        int exitCode;
        const char *message;
    } cases[] = {
        {"quit.scr", "* ends at once\r\nQUIT;\r\n", 0, nullptr},
        {"end.SCR", "PAUSE;\r\nBEEP;\r\n", 0, nullptr},
        {"stop.scr", "STOP;\r\nFOO;\r\n", 0, nullptr},
        {"fail.scr", "PAUSE;\r\nFOO;\r\nQUIT;\r\n", 1, "Unknown command: FOO"},
        {"nofile.scr", "FORECAST A;\r\n", 1, "No open file"},
    };
    for (const Case &c : cases) {
        writeScript(c.name, c.script);
        const Outcome outcome = runProgram(folder + c.name);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.name << "\n" << outcome.errors.toStdString();
        if (c.message) {
            EXPECT_TRUE(outcome.errors.contains(c.message)) << c.name << "\n" << outcome.errors.toStdString();
        }
    }
}

TEST_F(CommandLineTest, NamesWithoutTheExtensionAndMissingScripts)
{
    // ".SCR" is added when the name does not end with it, and found in any case
    writeScript("Job.SCR", "QUIT;\r\n");
    EXPECT_EQ(runProgram(folder + "Job").exitCode, 0);
    // a missing script
    const Outcome missing = runProgram(folder + "nothere.scr");
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.errors.contains("Cannot run " + folder + "nothere.scr"));
}

TEST_F(CommandLineTest, ADataFileOpensAndTheNotebookIsSaved)
{
    const QString table = folder + "small.dbf";
    xbase::Table::create(table.toStdString(), "Y,DOUBLE,8,2,NULL;G,DOUBLE,8,0,NULL");
    writeScript("save.scr", "OPEN \"small.dbf\";\r\n"
                            "SAVE NOTEBOOK FILE=\"" + folder.toUtf8() + "out\";\r\n"
                            "QUIT;\r\n");
    const Outcome outcome = runProgram(folder + "save.scr");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.errors.toStdString();
    NotebookModel notebook;
    QString error;
    ASSERT_TRUE(ReadNotebookFile(folder + "out.QNB", notebook, &error)) << error.toStdString();
}

} // namespace
