// The data grid: a self-painted widget with a QScrollBar on its right.
#include <QPainter>
#include <QScrollBar>

#include "platform/vcl/DBGrids.h"
#include "platform/vcl/qt/QtBackend.h"

namespace vcl {

namespace {

// The grid owns the top row and the scroll bar mirrors it: ApplyScrollBar pushes the grid's
// figures into the bar, and a move of the bar by the user goes back through SetTopRow.
class QtGridBackend : public QtControlBackend, public GridBackend {
public:
    explicit QtGridBackend(TDBGrid& grid) : QtControlBackend(grid), grid_(grid) {}

    void ApplyScrollBar(const TRect& place, int maximum, int page, int position, bool visible) override {
        if (!bar_) return;
        // setRange and setValue emit valueChanged. With the bar at 40 and a new maximum of 10,
        // setRange alone pulls the value to 10 and would scroll the grid there before the real
        // position is set.
        applying_ = true;
        bar_->setGeometry(place.Left, place.Top, place.Width(), place.Height());
        bar_->setRange(0, maximum);
        bar_->setPageStep(page);
        bar_->setValue(position);
        bar_->setVisible(visible);
        applying_ = false;
    }

protected:
    QWidget* MakeWidget(QWidget* parent) override {
        QWidget* widget = QtControlBackend::MakeWidget(parent);
        bar_ = new QScrollBar(Qt::Vertical, widget);
        // A child is shown along with its parent unless hidden explicitly; the bar waits for
        // ApplyScrollBar to make it visible.
        bar_->hide();
        QObject::connect(bar_, &QScrollBar::valueChanged, [this](int value) {
            if (applying_) return;
            try {
                grid_.SetTopRow(value);
            } catch (...) {
                HandleEventException();
            }
        });
        return widget;
    }
    void ComposeExtras(QPainter& painter, QPoint origin) override {
        // isVisibleTo asks whether the bar would show if the grid did, so the bar is also painted
        // while the window is off the screen. Its position is added because origin is that of the
        // grid.
        if (bar_ && bar_->isVisibleTo(widget_)) RenderWidget(bar_, painter, origin + bar_->pos());
    }

private:
    TDBGrid& grid_;
    // Owned by the grid's widget as its Qt parent; null until MakeWidget has run.
    QScrollBar* bar_ = nullptr;
    bool applying_ = false;
};

}  // namespace

std::unique_ptr<ControlBackend> MakeGridBackend(TDBGrid& grid) { return std::make_unique<QtGridBackend>(grid); }

}  // namespace vcl
