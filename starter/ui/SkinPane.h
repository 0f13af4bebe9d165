#pragma once

#include <QPointF>
#include <QSize>
#include <QWidget>

namespace com::kelto::starter {

// A pane whose look the style sheet can turn: `qproperty-rotate: 90` shows it turned by that
// many degrees clockwise about the centre of the place the layout gave it, sized as the style
// sheet says; the pane then covers the turned bounds. Widgets cannot be turned in Qt, so the
// pane paints its styled look into an image and turns that.
class SkinPane : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int rotate READ rotate WRITE setRotate)

public:
    using QWidget::QWidget;

    // Degrees clockwise; 0 shows the pane as it is.
    int rotate() const { return rotate_; }
    // Set by the style sheet while it styles the pane, after it has sized it.
    void setRotate(int degrees);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int rotate_ = 0;
    QSize look_;      // the unturned size
    QPointF centre_;  // the centre of the place in the layout
    bool placed_ = false;
};

}  // namespace com::kelto::starter
