#pragma once

#include <string>

// Starts the program file `path` (not searched for along PATH) without arguments and forgets it;
// a program that cannot be started is ignored.
void RunProgram(const std::string& path);

// Modal boxes with an OK button, blocking the calling thread; they return the button pressed.
int ShowErrorBox(const std::string& text, const std::string& caption);
int ShowInfoBox(const std::string& text, const std::string& caption);
