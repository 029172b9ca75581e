// SPDX-License-Identifier: GPL-3.0-or-later
// The translation file: whatever it holds, reading it never goes wrong, and
// the file the program writes from what it read reads back as the same
// pairs (parse -> write -> parse), without an error report.

#include "base/text_file.h"
#include "fuzz/fuzz_support.h"
#include "i18n/translation_catalogue.h"
#include "i18n/translation_file_format.h"
#include "i18n/translation_setting.h"

#include <QFile>
#include <QSettings>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <memory>

namespace {

struct translation_files {
    QTemporaryDir folder;
    std::unique_ptr<QSettings> store;
    QString path;
};

translation_files& files()
{
    static translation_files f = [] {
        translation_files made;
        FUZZ_CHECK(made.folder.isValid());
        made.path = made.folder.filePath(QStringLiteral("language.po"));
        made.store = std::make_unique<QSettings>(made.folder.filePath(QStringLiteral("user.ini")),
                                                 QSettings::IniFormat);
        SaveTransSetting(made.store.get(), made.path);
        return made;
    }();
    return f;
}

bool is_utf8(const QByteArray& bytes)
{
    // Stateless: a sequence cut at the end is an error too, as the program
    // takes it (it would lose the cut bytes).
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString ignored = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = fuzz_input::raw(data, size);

    // The line rules, on texts that end where their allocation ends.
    const exact_text text(decode_utf8_checked(input).text);
    const QStringList lines = split_lines(text.view());
    std::vector<exact_text> line_blocks;
    QStringList line_views;
    for (const QString& line : lines) {
        line_views.append(line_blocks.emplace_back(line).view());
        FUZZ_CHECK(TransQuoted(line_views.back()).size() <= line.size());
        FUZZ_CHECK(TransKeyword(line_views.back()).size() <= line.size());
    }
    const trans_lines_read parsed = parse_trans_lines(line_views);
    FUZZ_CHECK(parsed.entries.size() <= static_cast<std::size_t>(lines.size()));

    // The same through the catalogue and a real file, as the languages screen
    // reads and writes it.
    translation_files& f = files();
    {
        QFile file(f.path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(input) == input.size());
    }
    int reports = 0;
    const trans_environment environment{f.store.get(), f.folder.path(), [&reports](const QString&) { ++reports; },
                                        f.folder.path()};

    translation_catalogue catalogue;
    ReadTrans(catalogue, environment);
    FUZZ_CHECK(catalogue.TransLoaded);
    // Text that is not UTF-8 may be read in an 8-bit encoding instead; the
    // line rules are the same either way.
    if (is_utf8(input)) {
        FUZZ_CHECK(catalogue.TransTable == parsed.entries);
        FUZZ_CHECK(reports == (parsed.unpaired_last_msgid_line > 0 ? 1 : 0));
    }

    // A file that was not UTF-8 is never written over.
    if (!is_utf8(input))
        return 0;
    const std::vector<trans_entry> read_once = catalogue.TransTable;
    reports = 0;
    FUZZ_CHECK(WriteTrans(catalogue, environment));
    ReadTrans(catalogue, environment);
    FUZZ_CHECK(reports == 0);
    FUZZ_CHECK(catalogue.TransTable == read_once);
    return 0;
}
