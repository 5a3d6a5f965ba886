// Component library: the spin button, two arrow buttons stacked on each other.
#pragma once

#include "platform/vcl/Controls.h"

namespace vcl {

// A click on the upper half raises OnUpClick, on the lower half OnDownClick.
// The button takes no focus, so clicking it leaves the focus where it was.
class TSpinButton : public TCustomControl {
public:
    explicit TSpinButton(rtl::TComponent* owner);

    TNotifyEvent OnUpClick;
    TNotifyEvent OnDownClick;

    void Dispatch(TMessage& message) override;

protected:
    void Paint() override;

private:
    enum Half { None, Upper, Lower };
    Half HalfAt(int x, int y) const;
    void PaintHalf(const TRect& rect, bool up, bool pressed);

    Half pressed_ = None;
};

}  // namespace vcl
