/*
 * Takes raw bytes through decoding, parsing into a fresh model and writing back; the text is
 * dropped, since only surviving matters.
 */
#include "notebook_fuzz_harness.h"

#include "notebook/notebook_file.h"
#include "notebook/notebook_model.h"

#include <QByteArray>

void RunNotebookFuzzInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    NotebookModel model;
    ParseNotebookText(DecodeNotebookText(bytes), model, 0);
    NotebookFileText(model);
}
