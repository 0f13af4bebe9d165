#pragma once

// The skin's pictures as the style sheet should show them, built from the images among the
// program's resources and the skin table the generator paints by.

#include <QImage>
#include <QPainter>
#include <QString>
#include <string>
#include <string_view>

#include "tools/SkinRegions.h"

namespace com::kelto::starter::sample {

inline QImage resource(const QString& path) {
    QImage image(QStringLiteral(":/") + path);
    if (image.isNull()) {
        qFatal("missing image resource %s", qPrintable(path));
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

inline QImage blank(QSize size, QColor fill = Qt::transparent) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

// `picture` drawn over `under` at `at`.
inline QImage over(QImage under, const QImage& picture, QPoint at = {}) {
    QPainter p(&under);
    p.drawImage(at, picture);
    return under;
}

inline const tools::SkinRegion& skinRegion(std::string_view styleClass,
                                           std::string_view state = "") {
    for (const tools::SkinRegion& r : tools::skinRegions) {
        if (r.styleClass == styleClass && r.state == state) {
            return r;
        }
    }
    qFatal("no skin region for %s", std::string(styleClass).c_str());
}

// The picture the skin table cuts out for a class in a state.
inline QImage region(std::string_view styleClass, std::string_view state = "") {
    const tools::SkinRegion& r = skinRegion(styleClass, state);
    QImage sheet = resource(QString::fromUtf8(r.sheet.data(), qsizetype(r.sheet.size())));
    return over(blank(QSize(r.width, r.height)), sheet, QPoint(-r.x, -r.y));
}

// The picture of a class whose region has an end, at `width`: the region's left part, then
// its last columns.
inline QImage narrowed(std::string_view styleClass, int width) {
    const int end = skinRegion(styleClass).end;
    const QImage whole = region(styleClass);
    return over(
        over(blank(QSize(width, whole.height())), whole.copy(0, 0, width - end, whole.height())),
        whole.copy(whole.width() - end, 0, end, whole.height()), QPoint(width - end, 0));
}

}  // namespace com::kelto::starter::sample
