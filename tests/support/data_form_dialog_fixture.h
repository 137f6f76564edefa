#pragma once
// Tests of the data editor's dialogs: a data editor shown on a small table
// of a ComputeDataTest, its next dialog answered in code.
#include "compute_support.h"
#include "ui/data/data_form.h"

#include <QDialog>
#include <gtest/gtest.h>

#include <functional>
#include <string>

class DataFormDialogTest : public ComputeDataTest
{
protected:
    TDataForm *form = nullptr;

    // Makes and opens the table (see openTable), then shows a data editor
    // on it.
    void openForm(const std::string &definitions, const std::function<void(xbase::Table &)> &fill)
    {
        openTable(definitions, fill);
        form = new TDataForm;
        form->resize(800, 600);
        form->show();
        TheDataSet().ReOpenDataFile();
    }
    void TearDown() override
    {
        delete form;
        form = nullptr;
        ComputeDataTest::TearDown();
    }

    // The next dialog of the form is answered by `action`.
    template <typename Dialog>
    void answer(std::function<void(Dialog &)> action)
    {
        form->execDialog = [action](QDialog &d) {
            auto *dialog = dynamic_cast<Dialog *>(&d);
            EXPECT_TRUE(dialog);
            if (!dialog)
                return int(QDialog::Rejected);
            action(*dialog);
            return dialog->result();
        };
    }
};
