#pragma once
#include <QFile>
#include <QString>
#include <string>

// File names between the window (QString) and the layers below (8-bit names as the system spells them).
inline std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }
inline QString FromLocalPath(const std::string& path) { return QFile::decodeName(path.c_str()); }
