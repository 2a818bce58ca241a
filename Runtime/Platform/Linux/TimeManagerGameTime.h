#pragma once

// The object model reads game time (the delayed calls' due times and frames) through IGameTimeSource;
// this installs the source that answers from the time manager of slot 7 (0 while there is none).

void InstallTimeManagerGameTimeSource();
