#include "starter/ui/FlowPane.h"

#include <QLayout>
#include <QList>
#include <algorithm>

namespace com::kelto::starter {

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* pane) : QLayout(pane) {
        setContentsMargins(0, 0, 0, 0);
        // The pane keeps the place its view gives it, whatever its children need.
        setSizeConstraint(QLayout::SetNoConstraint);
    }

    ~FlowLayout() override {
        while (QLayoutItem* item = takeAt(0)) {
            delete item;
        }
    }

    int hgap = 0;
    int vgap = 0;

    void addItem(QLayoutItem* item) override { items_.append(item); }
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override {
        return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }

    // Every child in one row.
    QSize sizeHint() const override {
        QSize size;
        for (const QLayoutItem* item : shown()) {
            QSize child = item->sizeHint();
            size = QSize(size.width() + (size.isEmpty() ? 0 : hgap) + child.width(),
                         std::max(size.height(), child.height()));
        }
        return size;
    }

    void setGeometry(const QRect& area) override {
        QLayout::setGeometry(area);
        struct Row {
            qsizetype first = 0, end = 0;
            int width = 0, height = 0;
        };
        const QList<QLayoutItem*> items = shown();
        QList<Row> rows;
        for (qsizetype i = 0; i < items.size(); ++i) {
            QSize child = items[i]->sizeHint();
            if (rows.isEmpty() || rows.last().width + hgap + child.width() > area.width()) {
                rows.append(Row{i, i, -hgap, 0});
            }
            Row& row = rows.last();
            row.end = i + 1;
            row.width += hgap + child.width();
            row.height = std::max(row.height, child.height());
        }
        int block = -vgap;
        for (const Row& row : rows) {
            block += vgap + row.height;
        }
        int y = area.y() + (area.height() - block) / 2;
        for (const Row& row : rows) {
            int x = area.x() + (area.width() - row.width) / 2;
            for (qsizetype i = row.first; i < row.end; ++i) {
                QSize child = items[i]->sizeHint();
                QRect place(QPoint(x, y + (row.height - child.height()) / 2), child);
                // A widget's item would keep it inside the pane, pushing a row that reaches
                // past the top onto the next one.
                if (QWidget* widget = items[i]->widget()) {
                    widget->setGeometry(place);
                } else {
                    items[i]->setGeometry(place);
                }
                x += child.width() + hgap;
            }
            y += row.height + vgap;
        }
    }

private:
    QList<QLayoutItem*> shown() const {
        QList<QLayoutItem*> result;
        std::copy_if(items_.begin(), items_.end(), std::back_inserter(result),
                     [](const QLayoutItem* item) { return !item->isEmpty(); });
        return result;
    }

    QList<QLayoutItem*> items_;
};

FlowPane::FlowPane(QWidget* parent) : QWidget(parent), flow_(new FlowLayout(this)) {}

int FlowPane::hgap() const {
    return flow_->hgap;
}

void FlowPane::setHgap(int gap) {
    flow_->hgap = gap;
    flow_->invalidate();
}

int FlowPane::vgap() const {
    return flow_->vgap;
}

void FlowPane::setVgap(int gap) {
    flow_->vgap = gap;
    flow_->invalidate();
}

}  // namespace com::kelto::starter
