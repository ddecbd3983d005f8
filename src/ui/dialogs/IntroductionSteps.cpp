#include "IntroductionSteps.h"

namespace orvessa {

IntroductionStepModel introductionStepModel(int currentStep, bool usesVirtualCamera) {
    const int totalSteps = usesVirtualCamera ? 5 : 4;
    // First match wins; any index past the ones named (or below them) is setup complete.
    IntroductionStep shown = IntroductionStep::setupComplete;
    if (currentStep == 0) shown = IntroductionStep::welcome;
    else if (currentStep == 1) shown = IntroductionStep::permission;
    else if (currentStep == 2) shown = IntroductionStep::outputChoice;
    else if (currentStep == 3 && usesVirtualCamera) shown = IntroductionStep::cameraAccess;
    return {shown, totalSteps};
}

} // namespace orvessa
