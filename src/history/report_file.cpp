// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/report_file.h"

#include "base/file_writes.h"

#include <QFileInfo>

namespace {

// QFileInfo::suffix is what follows the last dot, so "june.pdf.csv" is a table and "june.csv.pdf"
// is not.
bool is_table(const QString& path)
{
    return QFileInfo(path).suffix().compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0;
}

} // namespace

bool is_report_name(const QString& path)
{
    return is_table(path) || QFileInfo(path).suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) == 0;
}

QString write_report_file(const QString& path, const std::vector<report_log>& logs, const report_setup& setup)
{
    QByteArray bytes;
    // Only .csv is tested here: a name that is_report_name refuses, such as "june.txt", takes the
    // other branch and gets PDF bytes.
    if (is_table(path)) {
        std::vector<std::pair<QString, report_figures>> table;
        // Each log's data must be set, as it is dereferenced here.
        for (const report_log& log : logs)
            table.emplace_back(log.file, report_figures_of(*log.data, setup.nominal));
        bytes = figure_table_csv(table);
    } else {
        if (!report_pdf_available())
            return QStringLiteral("this build of the program writes no PDF; a report ending in .csv it does");
        bytes = report_pdf(logs, setup);
        if (bytes.isEmpty())
            return QStringLiteral("no PDF could be made");
    }
    // The bytes are complete before the path is touched, so a failure above leaves a file already
    // there as it was.
    const file_save_result saved = save_file_whole(path, bytes);
    return saved ? QString() : saved.error;
}
