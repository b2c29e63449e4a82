#pragma once
// The back key goes to the screens from the top down, in the order MainUI lists them: each open
// screen answers it itself, and the first that does takes it. A new screen is its builder and one
// line in that list, at the height it is drawn.
#include <functional>
#include <vector>

namespace jamgrid::ui {

class MainUI;

class BackKeyOrder {
 public:
  using Answer = std::function<bool(MainUI&)>;

  // The screen's own answer (its AnswerBack).
  template <class Screen>
  static Answer Open(Screen* screen) {
    return [screen](MainUI& ui) { return screen && screen->AnswerBack(ui); };
  }
  // Holds the key while the screen is still moving in or out, and says nothing else.
  template <class Screen>
  static Answer WhileMoving(Screen* screen) {
    return [screen](MainUI&) { return screen && screen->IsAnim(); };
  }

  void Add(Answer answer) { answers.push_back(std::move(answer)); }
  // Whether a screen took the key.
  bool Take(MainUI& ui) const {
    for (const auto& answer : answers)
      if (answer(ui)) return true;
    return false;
  }

 private:
  std::vector<BackKeyOrder::Answer> answers;
};

}  // namespace jamgrid::ui
