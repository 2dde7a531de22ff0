#pragma once

struct AppState;
class FileListWindow;
class UserInterface;

// Carries out what the list window asks of the layers above it: Find Links over the list
// window, bookmark export, and bookmark import followed by a fresh list.
void ConnectFileListRequests(FileListWindow &list, AppState &state, UserInterface &ui);
