#include "starter/ui/MessageLabel.h"

#include <QFontMetrics>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>

namespace com::kelto::starter {
namespace {

const QChar ELLIPSIS(0x2026);

// The label at `corner` of `box`, sized to its text but no smaller than `least` nor larger
// than the box.
void place(QLabel& label, const QRect& box, Qt::Corner corner, QSize least) {
    const QSize size = label.sizeHint().expandedTo(least).boundedTo(box.size());
    QRect at(box.topLeft(), size);
    if (corner == Qt::TopRightCorner || corner == Qt::BottomRightCorner) {
        at.moveRight(box.right());
    }
    if (corner == Qt::BottomLeftCorner || corner == Qt::BottomRightCorner) {
        at.moveBottom(box.bottom());
    }
    label.setGeometry(at);
}

bool fits(const QLabel& label, const QRect& box) {
    const QSize size = label.sizeHint();
    return size.width() <= box.width() && size.height() <= box.height();
}

// The lines `text` takes in `font` at `width`, at most `most` of them, each with what breaks
// it; the text's own line feeds break lines too.
QStringList wrapped(const QString& text, const QFont& font, int width, int most) {
    QString flowing = text;
    flowing.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(flowing, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid() && lines.size() < most;
         line = layout.createLine()) {
        line.setLineWidth(width);
        QString shown = text.mid(line.textStart(), line.textLength());
        if (shown.endsWith(QLatin1Char('\n'))) {
            shown.chop(1);
        }
        lines.append(shown);
    }
    layout.endLayout();
    return lines;
}

// `line` cut so that it and the ellipsis after it take `width` at most.
QString elided(QString line, const QFontMetrics& metrics, int width) {
    while (!line.isEmpty() && metrics.horizontalAdvance(line + ELLIPSIS) > width) {
        line.chop(line.size() >= 2 && line.back().isLowSurrogate() ? 2 : 1);
    }
    return line + ELLIPSIS;
}

}  // namespace

void showMessage(QLabel& label, const QString& text, const QRect& at,
                 std::initializer_list<MessageRoom> rooms) {
    label.setVisible(true);
    const QFontMetrics metrics(label.font());
    const int lineSpacing = std::max(1, metrics.lineSpacing());
    for (const MessageRoom* room = rooms.begin(); room != rooms.end(); ++room) {
        const QRect& box = room->box;
        const bool first = room == rooms.begin();
        const bool last = room + 1 == rooms.end();
        // No line holds more characters than pixels: what lies beyond that many could not show,
        // and a text of a mebibyte costs no more than one that fills the room.
        const int most = box.height() / lineSpacing + 1;
        const qsizetype reach = qsizetype(box.width()) * most;
        const bool cut = text.size() > reach;
        if (cut && !last) {
            continue;
        }
        if (first && !cut) {
            label.setText(text);
            if (fits(label, box)) {
                place(label, box, room->corner, at.size());
                return;
            }
            if (!last) {
                continue;
            }
        }
        QString seen = text.left(reach);
        if (cut && seen.back().isHighSurrogate()) {
            seen.chop(1);
        }
        QStringList lines = wrapped(seen, label.font(), box.width(), most + 1);
        if (lines.isEmpty()) {
            lines.append(QString());
        }
        // In the last room as many lines as it holds, the last one showing that more follows.
        for (bool whole = !cut;; whole = false) {
            QStringList shown = lines;
            if (!whole) {
                shown.back() = elided(shown.back(), metrics, box.width());
            }
            label.setText(shown.join(QLatin1Char('\n')));
            if (fits(label, box) || !last || lines.size() <= 1) {
                break;
            }
            if (!whole) {
                lines.removeLast();
            }
        }
        if (fits(label, box) || last) {
            place(label, box, room->corner, at.size());
            return;
        }
    }
}

}  // namespace com::kelto::starter
