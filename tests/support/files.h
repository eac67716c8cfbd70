#pragma once

#include <QByteArray>
#include <QString>

// Whole files as bytes, for tests that check exactly what is on disk.

// The file's bytes; empty when it cannot be read.
QByteArray readBytes(const QString& path);
// Replaces the file with data; false when it cannot be written whole.
bool writeBytes(const QString& path, const QByteArray& data);
