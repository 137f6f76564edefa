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

    // The notebook the script saved as "out".
    void readSavedNotebook(NotebookModel &notebook)
    {
        QString error;
        EXPECT_TRUE(ReadNotebookFile(folder + "out.QNB", notebook, &error)) << error.toStdString();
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
    readSavedNotebook(notebook);
}

// Rank tests of a small table through a script: MANN, KRUSKAL and FRIEDMAN.
// R: g1 <- c(12.1,14.3,11.8,15.2,13.7); g2 <- c(14.4,13.9,16.2,15.1,14.8,17.4)
//    wilcox.test(g1, g2, exact = FALSE, correct = FALSE): W 5 (= U), p .06789; no ties, so
//    Z = (5 - 15)/sqrt(30) = -1.8257 either way; rank sum of g1 (the smaller group) 20
//    kruskal.test(c(g1, g2, 14.0), rep(1:3, c(5, 6, 1))): 3.7154, df 2, p .156 (no ties)
TEST_F(CommandLineTest, RankTestsRunFromAScript)
{
    const QString table = folder + "ranks.dbf";
    {
        xbase::Table t;
        xbase::Table::create(table.toStdString(), "G,DOUBLE,8,0,NULL;SCORE,DOUBLE,8,1,NULL;PRE,DOUBLE,8,1,NULL");
        t.open(table.toStdString());
        const double g[] = {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3};
        const double score[] = {12.1, 14.3, 11.8, 15.2, 13.7, 14.4, 13.9, 16.2, 15.1, 14.8, 17.4, 14.0};
        for (int i = 0; i < 12; ++i) {
            t.append();
            t.setValue(0, xbase::Value::number(g[i]));
            t.setValue(1, xbase::Value::number(score[i]));
            t.setValue(2, xbase::Value::number(score[i] - i % 3));
            t.post();
        }
        t.close();
    }
    writeScript("ranks.scr", "OPEN \"ranks.dbf\";\r\n"
                             "MANN SCORE BY G / 2TAIL VALUES(1,2);\r\n"
                             "KRUSKAL SCORE BY G / VALUES(1,3);\r\n"
                             "FRIEDMAN SCORE PRE G;\r\n"
                             "SAVE NOTEBOOK FILE=\"" + folder.toUtf8() + "out\";\r\n"
                             "QUIT;\r\n");
    const Outcome outcome = runProgram(folder + "ranks.scr");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.errors.toStdString();
    NotebookModel notebook;
    readSavedNotebook(notebook);
    QStringList titles, lines;
    for (int i = 0; i < notebook.count(); ++i)
        if (!notebook.item(i).isTab) {
            titles << notebook.item(i).title.trimmed();
            lines << notebook.item(i).content.split("\r\n");
        }
    EXPECT_EQ(titles, QStringList({"MANN-WHITNEY U - WILCOXON RANK SUM W TEST: SCORE by  G",
                                   "KRUSKAL-WALLIS 1-WAY ANOVA: SCORE by  G", "FRIEDMAN ANOVA:"}));
    EXPECT_TRUE(lines.contains("           5.0          20.0       .0679       -1.8257       .0679"));
    EXPECT_TRUE(lines.contains("            12        3.7154         .1560        3.7154         .1560"));
}

// The t-test of a small table through OPEN, T-TEST, SAVE NOTEBOOK and QUIT.
// R: g1 <- c(12.1,14.3,11.8,15.2,13.7); g2 <- c(14.4,13.9,16.2,15.1,14.8,17.4)
//    mean, sd, sd/sqrt(n): 13.42 1.448102 .647611; 15.3 1.286857 .525357
//    t.test(g1, g2, var.equal = TRUE): t = -2.281401, df = 9, p = 0.04845134
//    t.test(g1, g2): t = -2.254449, df = 8.167319, p = 0.05353139
//    y <- c(g1, g2); g <- factor(rep(1:2, c(5, 6)))
//    anova(lm(abs(y - ave(y, g)) ~ g)): F = 0.2026, P = 0.6633
TEST_F(CommandLineTest, ATTestRunsAndItsPageIsSaved)
{
    const QString table = folder + "small.dbf";
    {
        xbase::Table t;
        xbase::Table::create(table.toStdString(), "G,DOUBLE,8,0,NULL;SCORE,DOUBLE,8,1,NULL;NAME,CHAR,8");
        t.open(table.toStdString());
        const double g[] = {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 1};
        const double score[] = {12.1, 14.3, 11.8, 15.2, 13.7, 14.4, 13.9, 16.2, 15.1, 14.8, 17.4, 14.0, -1};
        for (int i = 0; i < 13; ++i) {
            t.append();
            t.setValue(0, xbase::Value::number(g[i]));
            if (score[i] >= 0)
                t.setValue(1, xbase::Value::number(score[i]));
            t.setValue(2, xbase::Value::string("x"));
            t.post();
        }
        t.close();
    }
    writeScript("ttest.scr", "OPEN \"small.dbf\";\r\n"
                             "* the groups of G\r\n"
                             "T-TEST SCORE BY G\r\n"
                             "  / GROUP(1,2) 2TAIL;\r\n"
                             "SAVE NOTEBOOK FILE=\"" + folder.toUtf8() + "out\";\r\n"
                             "QUIT;\r\n");
    const Outcome outcome = runProgram(folder + "ttest.scr");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.errors.toStdString();
    NotebookModel notebook;
    readSavedNotebook(notebook);
    QStringList contents;
    for (int i = 0; i < notebook.count(); ++i)
        if (!notebook.item(i).isTab) {
            EXPECT_EQ(notebook.item(i).title, "INDEPENDENT SAMPLES T-TEST: SCORE by  G");
            contents << notebook.item(i).content;
        }
    ASSERT_EQ(contents.size(), 1);
    const QStringList lines = contents[0].split("\r\n");
    const auto has = [&lines](const QString &line) { return lines.contains(line); };
    // a table without a dictionary shows its numbers with two decimals
    EXPECT_TRUE(has(QString(" G = 1.00").leftJustified(24) + "      5       13.420      1.448      .648"));
    EXPECT_TRUE(has(QString(" G = 2.00").leftJustified(24) + "      6       15.300      1.287      .525"));
    EXPECT_TRUE(has(" Mean difference = -1.880"));
    EXPECT_TRUE(has(" Levene's test of homogeneity of variance:  F = .203   P = .663"));
    EXPECT_TRUE(has("      Equal variance       -2.28        9         .048"));
    EXPECT_TRUE(has("      Unequal variance     -2.25        8.17      .054"));
    EXPECT_TRUE(has("VALID CASES: 11     MISSING CASES: 1"));

    // A question nobody answers: the non-numeric NAME is not removed, the
    // run stops and the program ends by itself, reporting the stop as a
    // failure.
    QFile::copy(table, folder + "text.dbf");
    writeScript("text.scr", "OPEN \"text.dbf\";\r\nT-TEST NAME BY G / GROUP(1,2);\r\nQUIT;\r\n");
    const Outcome asked = runProgram(folder + "text.scr");
    EXPECT_EQ(asked.exitCode, 1) << asked.errors.toStdString();
    EXPECT_TRUE(asked.errors.contains(
        "The script stopped: NAME is not numeric - Remove all invalid variable types was answered No"))
        << asked.errors.toStdString();

    // A notebook the script did not save: the program ends by itself, with
    // QUIT or at the end of the text, and writes no notebook.
    for (const QByteArray &end : {QByteArray("QUIT;\r\n"), QByteArray()}) {
        const QByteArray copy = end.isEmpty() ? "atend" : "quit";
        QFile::copy(table, folder + copy + ".dbf");
        writeScript("unsaved.scr", "OPEN \"" + copy + ".dbf\";\r\nT-TEST SCORE BY G / GROUP(1,2);\r\n" + end);
        const Outcome unsaved = runProgram(folder + "unsaved.scr");
        EXPECT_EQ(unsaved.exitCode, 0) << unsaved.errors.toStdString();
        EXPECT_EQ(QDir(folder).entryList({"*.qnb", "*.QNB"}), QStringList{"out.QNB"});
    }
    // Each job closed its data file, so no later start found a work copy to
    // recover beside the data.
    EXPECT_TRUE(QDir(folder).entryList({"*recovered*"}).isEmpty()) << QDir(folder).entryList().join(' ').toStdString();
}

} // namespace
