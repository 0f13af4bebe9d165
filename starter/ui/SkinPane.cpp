#include "starter/ui/SkinPane.h"

#include <QPainter>
#include <QPixmap>
#include <QStyleOption>
#include <QTransform>

namespace com::kelto::starter {

void SkinPane::setRotate(int degrees) {
    rotate_ = degrees;
    // The style sheet has just given the pane its unturned size, at the place the layout gave
    // it. Both are taken once: a later restyling finds the pane turned already.
    if (!placed_) {
        look_ = size();
        centre_ = QRectF(geometry()).center();
        placed_ = true;
    }
    QRectF unturned(QPointF(-look_.width() / 2.0, -look_.height() / 2.0), QSizeF(look_));
    QRect turned = QTransform().rotate(degrees).mapRect(unturned).translated(centre_).toRect();
    setMinimumSize(turned.size());
    setMaximumSize(turned.size());
    setGeometry(turned);
    update();
}

void SkinPane::paintEvent(QPaintEvent*) {
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    if (rotate_ == 0) {
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
        return;
    }
    QPixmap look(look_ * devicePixelRatio());
    look.setDevicePixelRatio(devicePixelRatio());
    look.fill(Qt::transparent);
    option.rect = QRect(QPoint(0, 0), look_);
    {
        QPainter lookPainter(&look);
        style()->drawPrimitive(QStyle::PE_Widget, &option, &lookPainter, this);
    }
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(rotate_);
    painter.drawPixmap(QPointF(-look_.width() / 2.0, -look_.height() / 2.0), look);
}

}  // namespace com::kelto::starter
