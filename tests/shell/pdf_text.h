#pragma once

// The text of a PDF as pdftotext (poppler-utils) lays it out; empty when it
// could not be read.

#include <string>

#include <QProcess>
#include <QString>
#include <QStringList>

namespace zw::testing {

inline std::string PdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput().toStdString();
}

} // namespace zw::testing
