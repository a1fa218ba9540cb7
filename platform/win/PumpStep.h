#pragma once
// What runs each time ProcessMessages has emptied the queue: a script that stops in the middle
// of a long operation (one that keeps handling messages, as a transaction does) runs its lines
// there. Nothing runs while no step is set.
#include <functional>

namespace velmora::win {

using TPumpStep = std::function<void()>;
// Answers the step it replaces; nil sets none.
TPumpStep SetPumpStep(TPumpStep step);
// Runs the step, if one is set: for the loops that empty the queue themselves (the
// application's ProcessMessages), so a stop is met inside them too.
void RunPumpStep();

}  // namespace velmora::win
