#pragma once

// The set-up of the files library: makes the process-wide file system with the player's local backend
// and tears it down. Composing them here keeps the file system free of the concrete backend and the
// backends free of the file system.

// Makes the singleton with the player's local backend as local and default backend, and the shared
// memory backend ("mem:/"), registered only while acquired.
void CreateVirtualFileSystem();
// Destroys the singleton and empties the current directory.
void DestroyVirtualFileSystem();
