#pragma once
// Replays a fuzz target's seed corpus (tests/fixtures/<kind>/fuzz_corpus)
// through its harness as an ordinary test: every seed must run without a
// crash, a hang or a sanitizer report.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

template <typename Harness>
void ReplayFuzzCorpus(const QString &kind, Harness run)
{
    const QDir corpus(QStringLiteral(TOLVARA_FIXTURES "/") + kind + QStringLiteral("/fuzz_corpus"));
    const QStringList seeds = corpus.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(seeds.isEmpty()) << corpus.path().toStdString();
    for (const QString &seed : seeds) {
        SCOPED_TRACE(seed.toStdString());
        QFile file(corpus.filePath(seed));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        run(reinterpret_cast<const std::uint8_t *>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    }
}
