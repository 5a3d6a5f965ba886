// The list box on QListWidget.
#include <QListWidget>

#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/qt/QtBackend.h"

namespace vcl {

namespace {

// The list box keeps the items and the index; the widget shows a copy. ApplyItems and
// ApplyItemIndex copy towards the widget, the currentRowChanged handler reports the operator's
// choice back, and applying_ keeps the first from setting off the second.
class QtListBoxBackend : public QtControlBackend, public ItemsBackend {
public:
    explicit QtListBoxBackend(TListBox& listBox) : QtControlBackend(listBox), listBox_(listBox) {}

    QListWidget* List() { return static_cast<QListWidget*>(Widget()); }

    void ApplyColor() override {}
    void ApplyItems() override {
        if (!widget_) return;
        applying_ = true;
        List()->clear();
        for (const std::string& text : Items()) {
            auto* item = new QListWidgetItem(QString::fromStdString(text), List());
            // A height of 0 or less leaves the row height to Qt.
            if (listBox_.ItemHeight() > 0) item->setSizeHint(QSize(0, listBox_.ItemHeight()));
        }
        applying_ = false;
        // Clearing the list dropped the current row, so the index is set again.
        ApplyItemIndex();
    }
    void ApplyItemIndex() override {
        if (!widget_) return;
        applying_ = true;
        List()->setCurrentRow(listBox_.ItemIndex());
        if (listBox_.ItemIndex() < 0) List()->clearSelection();
        applying_ = false;
    }

protected:
    QWidget* MakeWidget(QWidget* parent) override {
        auto* list = new QListWidget(parent);
        // Set before ApplyItems, which returns at once while widget_ is null; the list would start
        // out empty.
        widget_ = list;
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setUniformItemSizes(true);
        // Keys reach the list, mouse events its viewport.
        Filter().Watch(list);
        Filter().Watch(list->viewport());
        QObject::connect(list, &QListWidget::currentRowChanged, [this](int row) {
            if (applying_) return;
            try {
                // row is -1 when no row is current.
                listBox_.ItemSelected(row);
            } catch (...) {
                HandleEventException();
            }
        });
        ApplyItems();
        return list;
    }

private:
    // The cast is unchecked: the list box must keep its items in a TItemStrings.
    const std::vector<std::string>& Items() { return static_cast<TItemStrings&>(listBox_.Items()).Items(); }

    TListBox& listBox_;
    bool applying_ = false;
};

}  // namespace

std::unique_ptr<ControlBackend> MakeListBoxBackend(TListBox& listBox) { return std::make_unique<QtListBoxBackend>(listBox); }

}  // namespace vcl
