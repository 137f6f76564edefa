// The main window's items of the data editor's recodings, quick
// transformations and aggregation.
#include "app/main_window.h"

#include "ui/data/data_form.h"

namespace {

// Hands kind on unchanged, so the literals 1 to 8 in the handlers below must agree with the
// numbering QTransform uses; RemoveMeanClick, for example, reaches it as 1.
void quick(int kind)
{
    if (DataForm)
        DataForm->QTransform(kind);
}

} // namespace

void TMain::RecodeClick()
{
    // While DataForm is null the click does nothing and shows no message; the other handlers
    // behave the same way, directly or through quick().
    if (DataForm)
        DataForm->Recode1Click();
}

void TMain::RankClick()
{
    if (DataForm)
        DataForm->Rank1Click();
}

void TMain::DummyRecodingClick()
{
    if (DataForm)
        DataForm->Dummyrecoding1Click();
}

void TMain::NumericRecodingClick()
{
    if (DataForm)
        DataForm->NumericRecoding();
}

void TMain::RemoveMeanClick()
{
    quick(1);
}

void TMain::StudentizeClick()
{
    quick(2);
}

void TMain::AddConstantClick()
{
    quick(3);
}

void TMain::NaturalLogarithmClick()
{
    quick(4);
}

void TMain::SquareRootClick()
{
    quick(5);
}

void TMain::InverseClick()
{
    quick(6);
}

void TMain::ExponentialClick()
{
    quick(7);
}

void TMain::ReverseClick()
{
    quick(8);
}

void TMain::Aggregate1Click()
{
    // Aggregate() takes no kind, so this call bypasses quick() and needs its own null test.
    if (DataForm)
        DataForm->Aggregate();
}

void TMain::ExportDataClick()
{
    if (DataForm)
        DataForm->Export1Click();
}
