// Draws the launcher's skin: every image the style sheet and the layouts name, written under the
// folder given on the command line (the repository's resources/). The output is committed; run
// this again after changing a picture here:
//   kelto-skin resources
//
// The 870-wide frame and the notice window are each painted whole, as they appear on screen,
// and then cut into the sprite-sheet regions the style sheet shows, so every region holds the
// piece of the frame meant for it.

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

#include "tools/SkinRegions.h"

namespace com::kelto::tools {
namespace {

const QColor gold(0xd4, 0xaf, 0x37);
const QColor goldLight(0xf6, 0xe2, 0x9c);
const QColor goldDark(0x7d, 0x62, 0x1c);
const QColor ink(0x0c, 0x0e, 0x16);
const QColor aliceBlue(0xf0, 0xf8, 0xff);

const char* const cjkFamily = "WenQuanYi Micro Hei";

QImage canvas(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

struct Painter : QPainter {
    explicit Painter(QImage& image) : QPainter(&image) {
        setRenderHint(QPainter::Antialiasing);
        setRenderHint(QPainter::TextAntialiasing);
        setRenderHint(QPainter::SmoothPixmapTransform);
    }
};

QFont cjkFont(int pixelSize, bool bold) {
    QFont font(cjkFamily);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QLinearGradient vertical(const QRectF& r, const QColor& top, const QColor& bottom) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// Same results on every run: the stars of the background come from this, not from rand().
struct Lcg {
    std::uint32_t state;
    double next() {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / double(1u << 24);
    }
};

// --- the 870-wide frame -------------------------------------------------------------------

// A small gold lozenge, the frame's ornament.
void lozenge(QPainter& p, QPointF c, double r) {
    QPainterPath path;
    path.moveTo(c.x(), c.y() - r);
    path.lineTo(c.x() + r, c.y());
    path.lineTo(c.x(), c.y() + r);
    path.lineTo(c.x() - r, c.y());
    path.closeSubpath();
    p.setPen(QPen(goldDark, 1));
    p.setBrush(vertical(path.boundingRect(), goldLight, gold));
    p.drawPath(path);
}

// The frame as it appears on screen, 870 by 533: a bronze band from x 5 to 865 around an
// opening from (21, 12) to (849, 519), and a dark title band under the header. The opening is
// where the frame image of the registration, server list and assistant windows lies, from x 21
// to 849 and down to y 519, so the band meets that picture with no gap; the login window's
// background, larger, lies under the band's inner edge. Inside the opening the frame paints
// only the title band and the corner lozenges: whatever lies under it shows there unchanged.
QImage loginFrame() {
    QImage image = canvas(870, 533);
    Painter p(image);
    const QRectF outer(5, 0, 860, 533);
    const QRectF inner(21, 12, 828, 507);

    p.setPen(Qt::NoPen);
    p.setBrush(vertical(QRectF(21, 12, 828, 54), QColor(8, 10, 18, 225), QColor(8, 10, 18, 150)));
    p.drawRect(QRectF(21, 12, 828, 54));

    QPainterPath band;
    band.addRoundedRect(outer, 10, 10);
    QPainterPath hole;
    hole.addRect(inner);
    band = band.subtracted(hole);
    QLinearGradient metal(outer.topLeft(), outer.topRight());
    metal.setColorAt(0, QColor(0x4a, 0x3f, 0x27));
    metal.setColorAt(0.5, QColor(0x2e, 0x28, 0x1a));
    metal.setColorAt(1, QColor(0x4a, 0x3f, 0x27));
    p.setBrush(metal);
    p.drawPath(band);

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(gold, 1.5));
    p.drawRoundedRect(outer.adjusted(0.75, 0.75, -0.75, -0.75), 9.5, 9.5);
    // The band's inner edge, on the band itself: the opening stays the pictures' own.
    p.setPen(QPen(goldDark, 1));
    p.drawRect(inner.adjusted(-0.5, -0.5, 0.5, 0.5));
    p.setPen(QPen(QColor(0xd4, 0xaf, 0x37, 150), 1));
    p.drawLine(QPointF(21, 66.5), QPointF(849, 66.5));

    for (QPointF c : {inner.topLeft(), inner.topRight(), inner.bottomLeft(), inner.bottomRight()}) {
        lozenge(p, c, 6);
    }
    // Studs along the side bands, where the rotated border pieces show them.
    for (double y = 110; y < 460; y += 58) {
        lozenge(p, QPointF(13, y), 3);
        lozenge(p, QPointF(857, y), 3);
    }
    // The crest in the middle of the title band.
    lozenge(p, QPointF(435, 39), 9);
    p.setPen(QPen(gold, 1));
    p.drawLine(QPointF(300, 39.5), QPointF(420, 39.5));
    p.drawLine(QPointF(450, 39.5), QPointF(570, 39.5));
    lozenge(p, QPointF(296, 39.5), 3);
    lozenge(p, QPointF(574, 39.5), 3);
    return image;
}

// The login window's background: a night landscape, 870 by 510.
QImage loginBackground() {
    QImage image(870, 510, QImage::Format_RGB32);
    Painter p(image);
    QLinearGradient sky(0, 0, 0, 510);
    sky.setColorAt(0, QColor(0x07, 0x0b, 0x1f));
    sky.setColorAt(0.55, QColor(0x1d, 0x2c, 0x52));
    sky.setColorAt(1, QColor(0x4a, 0x4e, 0x6e));
    p.fillRect(image.rect(), sky);

    Lcg random{20240611u};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 160; ++i) {
        QPointF at(random.next() * 870, random.next() * 300);
        double radius = 0.5 + random.next();
        p.setBrush(QColor(255, 250, 235, int(90 + random.next() * 165)));
        p.drawEllipse(at, radius, radius);
    }

    QRadialGradient glow(QPointF(690, 105), 120);
    glow.setColorAt(0, QColor(255, 236, 190, 110));
    glow.setColorAt(1, QColor(255, 236, 190, 0));
    p.setBrush(glow);
    p.drawEllipse(QPointF(690, 105), 120, 120);
    p.setBrush(QColor(0xf7, 0xef, 0xd6));
    p.drawEllipse(QPointF(690, 105), 34, 34);

    struct Ridge {
        double base, a1, f1, a2, f2, phase;
        QColor colour;
    };
    const Ridge ridges[] = {
        {300, 60, 0.011, 22, 0.037, 0.4, QColor(0x2b, 0x33, 0x52)},
        {360, 48, 0.009, 18, 0.043, 2.1, QColor(0x1b, 0x21, 0x38)},
        {430, 34, 0.014, 12, 0.051, 4.0, QColor(0x0e, 0x12, 0x20)},
    };
    // A keep stands on the far ridge; the nearer ridges hide its foot.
    auto keep = [&p] {
        p.setBrush(QColor(0x14, 0x19, 0x2c));
        p.drawRect(QRectF(182, 268, 26, 160));
        p.drawRect(QRectF(214, 250, 30, 178));
        p.drawRect(QRectF(250, 276, 22, 152));
        p.drawPolygon(QPolygonF{QPointF(210, 250), QPointF(229, 222), QPointF(248, 250)});
        p.setBrush(QColor(0xff, 0xc8, 0x6a));
        for (QPointF w :
             {QPointF(192, 284), QPointF(226, 266), QPointF(226, 292), QPointF(258, 292)}) {
            p.drawRect(QRectF(w, QSizeF(4, 7)));
        }
    };
    for (const Ridge& r : ridges) {
        QPainterPath hills;
        hills.moveTo(0, 510);
        for (int x = 0; x <= 870; x += 3) {
            double y = r.base - r.a1 * std::sin(x * r.f1 + r.phase) - r.a2 * std::sin(x * r.f2);
            hills.lineTo(x, y);
        }
        hills.lineTo(870, 510);
        hills.closeSubpath();
        p.setBrush(r.colour);
        p.drawPath(hills);
        if (&r == &ridges[0]) {
            keep();
        }
    }

    QLinearGradient mist(0, 380, 0, 510);
    mist.setColorAt(0, QColor(180, 190, 220, 0));
    mist.setColorAt(1, QColor(180, 190, 220, 60));
    p.fillRect(QRectF(0, 380, 870, 130), mist);

    // The dark panel behind the fields, across the frame's opening from the window's y 473 (the
    // picture lies at the window's (14, 14)). It belongs to this picture, not to the frame's
    // footer, which the windows with the frame image share.
    const QRectF panel(7, 459, 828, 46);
    p.setBrush(vertical(panel, QColor(8, 10, 18, 170), QColor(8, 10, 18, 235)));
    p.drawRect(panel);
    p.setPen(QPen(QColor(0xd4, 0xaf, 0x37, 150), 1));
    p.drawLine(QPointF(7, 459.5), QPointF(835, 459.5));
    return image;
}

// The frame of the registration, server list and assistant windows' content, 828 by 417,
// shown stretched to 828 by 488 from the window's (21, 31). Its top 30 rows stay empty: the
// header's title band lies there, down to the window's y 66. From there its dark ground fills
// the picture to its edges, which meet the frame's band; the gold border and its corner
// lozenges lie inside it, each lozenge whole.
QImage contentFrame() {
    QImage image = canvas(828, 417);
    Painter p(image);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(10, 12, 20, 175));
    p.drawRect(QRectF(0, 30, 828, 387));
    const QRectF r(9, 38, 810, 370);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(gold, 2));
    p.drawRoundedRect(r, 8, 8);
    p.setPen(QPen(goldDark, 1));
    p.drawRoundedRect(r.adjusted(5, 5, -5, -5), 5, 5);
    for (QPointF c : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
        lozenge(p, c, 7);
    }
    return image;
}

// --- the notice window --------------------------------------------------------------------

// The notice window as it appears on screen, 342 by 215: a rounded dark panel with a title
// band behind the drag handle; everything outside the panel stays see-through.
QImage noticePanel() {
    QImage image = canvas(342, 215);
    Painter p(image);
    const QRectF panel(2, 2, 338, 211);
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(panel, QColor(0x22, 0x26, 0x36), QColor(0x10, 0x12, 0x1a)));
    p.drawRoundedRect(panel, 12, 12);
    p.setBrush(
        vertical(QRectF(7, 10, 325, 30), QColor(0x33, 0x2b, 0x18), QColor(0x1a, 0x16, 0x0e)));
    p.drawRoundedRect(QRectF(7, 10, 325, 30), 6, 6);
    p.setPen(QPen(QColor(0xd4, 0xaf, 0x37, 160), 1));
    p.drawLine(QPointF(12, 40.5), QPointF(327, 40.5));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(gold, 1.5));
    p.drawRoundedRect(panel.adjusted(0.75, 0.75, -0.75, -0.75), 11.25, 11.25);

    // A warning sign at the left of the title band.
    QPainterPath sign;
    sign.moveTo(24, 15);
    sign.lineTo(33, 34);
    sign.lineTo(15, 34);
    sign.closeSubpath();
    p.setPen(QPen(goldDark, 1));
    p.setBrush(vertical(sign.boundingRect(), goldLight, gold));
    p.drawPath(sign);
    p.setPen(QPen(ink, 2));
    p.drawLine(QPointF(24, 21), QPointF(24, 28));
    p.drawPoint(QPointF(24, 31.5));
    lozenge(p, QPointF(171, 190), 4);
    p.setPen(QPen(goldDark, 1));
    p.drawLine(QPointF(90, 190.5), QPointF(162, 190.5));
    p.drawLine(QPointF(180, 190.5), QPointF(252, 190.5));
    return image;
}

// --- buttons, fields, captions ------------------------------------------------------------

enum class Look { normal, hover, pressed, disabled };

struct Plate {
    QColor top, bottom, border, text;
};

Plate goldPlate(Look look) {
    switch (look) {
        case Look::normal:
            return {QColor(0xe8, 0xc4, 0x5c), QColor(0xa6, 0x7e, 0x1e), QColor(0x5a, 0x42, 0x10),
                    ink};
        case Look::hover:
            return {QColor(0xfa, 0xdf, 0x86), QColor(0xc6, 0x98, 0x30), QColor(0x7a, 0x5a, 0x16),
                    ink};
        case Look::pressed:
            return {QColor(0xa4, 0x7e, 0x24), QColor(0xc8, 0x9f, 0x3e), QColor(0x4a, 0x34, 0x0a),
                    ink};
        case Look::disabled:
            break;
    }
    return {QColor(0x8c, 0x8c, 0x8c), QColor(0x5c, 0x5c, 0x5c), QColor(0x3a, 0x3a, 0x3a),
            QColor(0xe4, 0xe4, 0xe4)};
}

// A rounded button plate with a caption, `size` big; pressed looks sink by a pixel.
QImage plateButton(QSize size, Look look, const QString& caption, int fontSize) {
    QImage image = canvas(size.width(), size.height());
    Painter p(image);
    const Plate plate = goldPlate(look);
    QRectF r = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(1, 1, -1, -1);
    if (look == Look::hover) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 225, 140, 70));
        p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 7, 7);
    }
    p.setPen(QPen(plate.border, 1.2));
    p.setBrush(vertical(r, plate.top, plate.bottom));
    p.drawRoundedRect(r, 6, 6);
    p.setPen(QPen(QColor(255, 255, 255, look == Look::pressed ? 30 : 90), 1));
    p.drawLine(QPointF(r.left() + 6, r.top() + 1.5), QPointF(r.right() - 6, r.top() + 1.5));
    p.setPen(plate.text);
    p.setFont(cjkFont(fontSize, true));
    p.drawText(r.translated(0, look == Look::pressed ? 1 : 0), Qt::AlignCenter, caption);
    return image;
}

// The ribbon that opens the registration: dim at rest, lit under the pointer.
QImage registerRibbon(bool lit) {
    QImage image = canvas(280, 89);
    Painter p(image);
    QPainterPath ribbon;
    ribbon.moveTo(14, 22);
    ribbon.lineTo(266, 22);
    ribbon.lineTo(252, 44);
    ribbon.lineTo(266, 66);
    ribbon.lineTo(14, 66);
    ribbon.lineTo(28, 44);
    ribbon.closeSubpath();
    p.setPen(QPen(lit ? goldLight : goldDark, 1.5));
    p.setBrush(lit ? vertical(ribbon.boundingRect(), QColor(0x6a, 0x4c, 0x12, 235),
                              QColor(0x3a, 0x28, 0x08, 235))
                   : vertical(ribbon.boundingRect(), QColor(0x26, 0x22, 0x1a, 200),
                              QColor(0x14, 0x12, 0x0e, 200)));
    p.drawPath(ribbon);
    p.setPen(lit ? goldLight : QColor(0xd4, 0xaf, 0x37, 200));
    p.setFont(cjkFont(22, true));
    p.drawText(QRectF(28, 22, 224, 44), Qt::AlignCenter, QStringLiteral("注册新账号"));
    return image;
}

// The round close button, 23 by 23.
QImage closeButton() {
    QImage image = canvas(23, 23);
    Painter p(image);
    QRectF r(1, 1, 21, 21);
    QRadialGradient fill(QPointF(9, 8), 14);
    fill.setColorAt(0, QColor(0xb0, 0x32, 0x2a));
    fill.setColorAt(1, QColor(0x52, 0x10, 0x0c));
    p.setPen(QPen(gold, 1.3));
    p.setBrush(fill);
    p.drawEllipse(r);
    p.setPen(QPen(goldLight, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7.5, 7.5), QPointF(15.5, 15.5));
    p.drawLine(QPointF(15.5, 7.5), QPointF(7.5, 15.5));
    return image;
}

// A server's plate in the list, 124 by 43.
QImage serverPlate(Look look) {
    QImage image = canvas(124, 43);
    Painter p(image);
    QRectF r(1, 1, 122, 41);
    QColor top = QColor(0x26, 0x34, 0x4e), bottom = QColor(0x13, 0x1a, 0x29), border = goldDark;
    if (look == Look::hover) {
        top = QColor(0x33, 0x48, 0x6c), bottom = QColor(0x1c, 0x27, 0x3b), border = gold;
    } else if (look == Look::pressed) {
        top = QColor(0x10, 0x16, 0x24), bottom = QColor(0x1e, 0x29, 0x3d), border = gold;
    }
    p.setPen(QPen(border, 1.2));
    p.setBrush(vertical(r, top, bottom));
    p.drawRoundedRect(r, 5, 5);
    lozenge(p, QPointF(10, 21.5), 2.5);
    lozenge(p, QPointF(114, 21.5), 2.5);
    return image;
}

// A sunken field, `size` big, to lie on the style sheet's #181818.
QImage fieldWell(QSize size) {
    QImage image = canvas(size.width(), size.height());
    Painter p(image);
    QRectF r = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor(0x6b, 0x5a, 0x2e), 1));
    p.setBrush(vertical(r, QColor(0, 0, 0, 120), QColor(0x30, 0x30, 0x30, 60)));
    p.drawRoundedRect(r, 3, 3);
    p.setPen(QPen(QColor(0, 0, 0, 110), 1));
    p.drawLine(QPointF(r.left() + 3, r.top() + 1.5), QPointF(r.right() - 3, r.top() + 1.5));
    return image;
}

QImage caption(const QString& text) {
    QImage image = canvas(40, 20);
    Painter p(image);
    p.setPen(goldLight);
    p.setFont(cjkFont(14, true));
    p.drawText(QRectF(0, 0, 40, 20), Qt::AlignCenter, text);
    return image;
}

QImage checkbox(bool checked) {
    QImage image = canvas(16, 16);
    Painter p(image);
    QRectF r(1.5, 1.5, 13, 13);
    p.setPen(QPen(gold, 1));
    p.setBrush(QColor(0x14, 0x16, 0x1f));
    p.drawRoundedRect(r, 2, 2);
    if (checked) {
        p.setPen(QPen(goldLight, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF{QPointF(4.5, 8), QPointF(7, 11), QPointF(12, 4.5)});
    }
    return image;
}

// The pointer: a gold arrow whose tip is the image's top-left pixel, the cursor's hot spot.
QImage cursor() {
    QImage image = canvas(32, 32);
    Painter p(image);
    QPolygonF arrow{QPointF(0.5, 0.5), QPointF(0.5, 22),  QPointF(6, 17),   QPointF(10, 26.5),
                    QPointF(14, 24.5), QPointF(10, 15.5), QPointF(17, 15.5)};
    p.setPen(QPen(ink, 1.2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(vertical(arrow.boundingRect(), goldLight, gold));
    p.drawPolygon(arrow);
    return image;
}

// The emblem of the program's icons, `size` square.
QImage emblem(int size) {
    QImage image = canvas(size, size);
    Painter p(image);
    p.scale(size / 256.0, size / 256.0);
    QRadialGradient disc(QPointF(110, 100), 150);
    disc.setColorAt(0, QColor(0x2c, 0x3c, 0x68));
    disc.setColorAt(1, QColor(0x0b, 0x10, 0x22));
    p.setPen(QPen(gold, 10));
    p.setBrush(disc);
    p.drawEllipse(QPointF(128, 128), 118, 118);
    QPainterPath star;
    for (int i = 0; i < 16; ++i) {
        double angle = i * M_PI / 8 - M_PI / 2;
        double radius = i % 2 == 0 ? 92 : 36;
        QPointF point(128 + radius * std::cos(angle), 128 + radius * std::sin(angle));
        i == 0 ? star.moveTo(point) : star.lineTo(point);
    }
    star.closeSubpath();
    p.setPen(QPen(goldDark, 3));
    p.setBrush(vertical(star.boundingRect(), goldLight, gold));
    p.drawPath(star);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(QPointF(128, 128), 14, 14);
    return image;
}

// --- sheets and files ---------------------------------------------------------------------

class Output {
public:
    explicit Output(QString root) : root_(std::move(root)) {}

    // The sheet at `path`, created transparent at its listed size on first use.
    QImage& sheet(std::string_view path) {
        auto [at, added] = sheets_.try_emplace(std::string(path));
        if (added) {
            for (const SkinSheet& s : skinSheets) {
                if (s.path == path) {
                    at->second = canvas(s.width, s.height);
                }
            }
            if (at->second.isNull()) {
                throw std::runtime_error("no size listed for sheet " + std::string(path));
            }
        }
        return at->second;
    }

    // Puts `picture` into the region of `styleClass` (in `state`) on its sheet.
    void cut(std::string_view styleClass, std::string_view state, const QImage& picture) {
        for (const SkinRegion& r : skinRegions) {
            if (r.styleClass == styleClass && r.state == state) {
                if (picture.size() != QSize(r.width, r.height)) {
                    throw std::runtime_error("picture of the wrong size for " +
                                             std::string(styleClass));
                }
                QImage& into = sheet(r.sheet);
                QPainter p(&into);
                p.setCompositionMode(QPainter::CompositionMode_Source);
                p.drawImage(r.x, r.y, picture);
                if (r.end > 0) {
                    p.drawImage(into.width() - r.end, r.y,
                                picture.copy(r.width - r.end, 0, r.end, r.height));
                }
                return;
            }
        }
        throw std::runtime_error("no region for " + std::string(styleClass));
    }

    void save(const QString& path, const QImage& image, const char* format = nullptr,
              int quality = -1) {
        QString file = root_ + "/" + path;
        QDir().mkpath(QFileInfo(file).path());
        if (!image.save(file, format, quality)) {
            throw std::runtime_error("cannot write " + file.toStdString());
        }
        std::printf("%s\n", qPrintable(path));
    }

    // An icon file holding the emblem at the sizes Windows asks for, each entry a PNG.
    void saveIcon(const QString& path, std::initializer_list<int> sizes) {
        QList<QByteArray> entries;
        for (int size : sizes) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            emblem(size).save(&buffer, "png");
            entries.append(png);
        }
        QByteArray icon;
        QDataStream out(&icon, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::LittleEndian);
        out << quint16(0) << quint16(1) << quint16(entries.size());
        quint32 offset = 6 + 16 * entries.size();
        int index = 0;
        for (int size : sizes) {
            quint8 side = size >= 256 ? 0 : quint8(size);
            out << side << side << quint8(0) << quint8(0) << quint16(1) << quint16(32)
                << quint32(entries[index].size()) << offset;
            offset += entries[index++].size();
        }
        for (const QByteArray& entry : entries) {
            out.writeRawData(entry.constData(), int(entry.size()));
        }
        QFile file(root_ + "/" + path);
        if (!file.open(QIODevice::WriteOnly) || file.write(icon) != icon.size()) {
            throw std::runtime_error("cannot write " + file.fileName().toStdString());
        }
        std::printf("%s\n", qPrintable(path));
    }

    void saveSheets() {
        for (const auto& [path, image] : sheets_) {
            save(QString::fromStdString(path), image);
        }
    }

private:
    QString root_;
    std::map<std::string, QImage> sheets_;
};

QImage rotated(const QImage& image, int degrees) {
    return image.transformed(QTransform().rotate(degrees));
}

void generate(Output& out) {
    // The frame pieces: the header, footer and side borders show these parts of the frame.
    // The side borders are turned by the style sheet (90 and -90 degrees), so their pieces
    // are stored turned the other way.
    const QImage frame = loginFrame();
    out.cut("login-header", "", frame.copy(0, 0, 870, 80));
    out.cut("login-footer", "", frame.copy(0, 473, 870, 60));
    out.cut("login-left", "", rotated(frame.copy(2, 80, 40, 394), -90));
    out.cut("login-right", "", rotated(frame.copy(836, 79, 40, 394), 90));
    out.cut("info-window", "", noticePanel());
    out.cut("btn-close", "", closeButton());
    out.cut("servers-button", "", serverPlate(Look::normal));
    out.cut("servers-button", "hover", serverPlate(Look::hover));
    out.cut("servers-button", "pressed", serverPlate(Look::pressed));
    out.cut("text-input", "", fieldWell(QSize(154, 35)));
    out.cut("text-input-small", "", fieldWell(QSize(218, 23)));
    out.saveSheets();

    out.save("skin/login/bg4.jpg", loginBackground(), "jpg", 92);
    out.save("skin/login/frame.png", contentFrame());
    out.save("skin/login/label1.png", caption(QStringLiteral("账号")));
    out.save("skin/login/label2.png", caption(QStringLiteral("密码")));
    const std::pair<const char*, Look> loginLooks[] = {
        {"n", Look::normal}, {"o", Look::hover}, {"c", Look::pressed}, {"d", Look::disabled}};
    for (auto [suffix, look] : loginLooks) {
        QString text = look == Look::disabled ? QStringLiteral("登录中…") : QStringLiteral("登 录");
        out.save(QStringLiteral("skin/login/btn_login_%1.png").arg(suffix),
                 plateButton(QSize(144, 40), look, text, 18));
    }
    for (auto [suffix, look] : {loginLooks[0], loginLooks[1], loginLooks[2]}) {
        out.save(QStringLiteral("skin/btn_ok_%1.png").arg(suffix),
                 plateButton(QSize(102, 38), look, QStringLiteral("确 定"), 16));
        out.save(QStringLiteral("skin/btn_back_%1.png").arg(suffix),
                 plateButton(QSize(102, 38), look, QStringLiteral("返 回"), 16));
    }
    out.save("skin/nav-2d.png", registerRibbon(false));
    out.save("skin/nav-2.png", registerRibbon(true));
    out.save("skin/checkbox_normal.png", checkbox(false));
    out.save("skin/checkbox_checked.png", checkbox(true));
    out.save("skin/login/cursor.png", cursor());
    out.save("logo.png", emblem(256));
    out.saveIcon("logo.ico", {16, 32, 48, 256});
}

}  // namespace
}  // namespace com::kelto::tools

int main(int argc, char** argv) {
    // Pictures only: no display needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
        return 2;
    }
    if (QFontInfo(QFont(com::kelto::tools::cjkFamily)).family() != com::kelto::tools::cjkFamily) {
        std::fprintf(stderr, "kelto-skin: the font \"%s\" is missing (scripts/setup installs it)\n",
                     com::kelto::tools::cjkFamily);
        return 1;
    }
    try {
        com::kelto::tools::Output out(QString::fromLocal8Bit(argv[1]));
        com::kelto::tools::generate(out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelto-skin: %s\n", e.what());
        return 1;
    }
    return 0;
}
