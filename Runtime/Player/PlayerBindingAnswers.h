#pragma once

// The player's answers to the script bindings below it (build and player settings, application
// identity, the advertising identifier), put in their slot by SetupPlayerLibrary.
void InstallPlayerBindingAnswers();
