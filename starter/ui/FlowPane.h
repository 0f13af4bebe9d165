#pragma once

#include <QWidget>

namespace com::kelto::starter {

class FlowLayout;

// A pane that lays its children out as a flow, in the order they were added: left to right,
// a row taking as many as fit the pane's width `hgap` apart, the next row `vgap` below. Each
// row is centred across the pane, the block of rows down it, and each child on the middle of
// its row. Children hidden take no place. A block taller than the pane keeps its centre, so it
// is cut at both ends.
// Children join the flow through layout()->addWidget().
class FlowPane : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int hgap READ hgap WRITE setHgap)
    Q_PROPERTY(int vgap READ vgap WRITE setVgap)

public:
    explicit FlowPane(QWidget* parent = nullptr);

    // Pixels between two children of a row.
    int hgap() const;
    void setHgap(int gap);
    // Pixels between two rows.
    int vgap() const;
    void setVgap(int gap);

private:
    FlowLayout* flow_;
};

}  // namespace com::kelto::starter
