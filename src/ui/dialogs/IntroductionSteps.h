#pragma once
// The first-run introduction's steps: which one an index shows and how many there are, by the
// chosen output. Welcome 0, permission 1, output choice 2; with the virtual camera the camera step
// is 3 and setup complete 4 (five steps); with the preview window setup complete is 3 (four).
namespace orvessa {

enum class IntroductionStep { welcome, permission, outputChoice, cameraAccess, setupComplete };

struct IntroductionStepModel {
    IntroductionStep shown;
    int totalSteps; // the dots of the step indicator
};

IntroductionStepModel introductionStepModel(int currentStep, bool usesVirtualCamera);

} // namespace orvessa
