#include "starter/ui/Digest.h"

#include <QCryptographicHash>

namespace com::kelto::starter {

QString getMD5Hash(const QString& text) {
    return bytesToHex(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5));
}

QString bytesToHex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex());
}

}  // namespace com::kelto::starter
