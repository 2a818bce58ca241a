#pragma once

// The object model's run-time initialiser and its clean-up: the class registry, then the instance-id
// map with Object registered; the clean-up frees them in reverse. Registered (with the event pool's
// pair and the release of the message list) as order-0 run-time initialisers at static
// initialisation; they run early in main.

void InitializeObjectSystem();
void CleanupObjectSystem();
