#pragma once

// An asymmetric memory barrier: a side that publishes often pairs a compiler-only barrier with a rare
// process-wide barrier on the side that is about to sleep, which forces a full barrier on every running
// thread of the process. The frequent side then pays no locked instruction per publish.

// Whether the system offers the process-wide barrier; registers the process for it on the first call.
bool IsProcessWideBarrierAvailable();
// A full barrier on every thread of the process; false when the system refused it (already reported).
bool ProcessWideBarrier();
