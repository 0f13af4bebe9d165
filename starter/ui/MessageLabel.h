#pragma once

#include <QLabel>
#include <QRect>
#include <QString>
#include <initializer_list>

namespace com::kelto::starter {

// A box of the window that a message may take, and the corner of it that the message keeps to.
struct MessageRoom {
    QRect box;
    Qt::Corner corner;
};

// Shows `text` in the message label `label`, whose place in the layout is `place` (an empty
// size: as large as its text). A server's message can be far longer than the place meant for
// it, so it takes the first of `rooms` (boxes inside the window's frame, each in the corner of
// the one before) where it shows whole: in the first one as it stands, on its own lines; in
// the others wrapped at the room's width, between words or, for a word longer than a line,
// anywhere. The label is then the larger of the text and the place, at the room's corner. A
// text that fits no room fills the last one and ends in "…" where it is cut. However long the
// text, only what the last room can hold is laid out. Shows the label.
void showMessage(QLabel& label, const QString& text, const QRect& place,
                 std::initializer_list<MessageRoom> rooms);

}  // namespace com::kelto::starter
