/*
 * Each component adds itself to its owner form when constructed; by default it handles no
 * notification.
 */
#include "Component.h"

#include "Form.h"

namespace tabeliks::ui {

Component::Component(Form& owner, std::u16string name, int tag) : name_(std::move(name)), tag_(tag) {
    owner.AddComponent(this);
}

bool Component::OnNotify(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

}  // namespace tabeliks::ui
