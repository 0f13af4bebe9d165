#pragma once

#include <QByteArray>
#include <QString>

namespace com::kelto::starter {

// The MD5 of the UTF-8 bytes of `text` as 32 lower-case hexadecimal digits: the login's
// signature and the names of the roles' settings files.
QString getMD5Hash(const QString& text);
// Two lower-case hexadecimal digits per byte, high half first, the bytes in order.
QString bytesToHex(const QByteArray& bytes);

}  // namespace com::kelto::starter
