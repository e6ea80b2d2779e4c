#pragma once

#include <functional>

class QWidget;

// Runs the callback once, on the event loop right after the widget has painted for the
// first time ("after the first frame"). Nothing runs when the widget is destroyed first.
void afterFirstFrame(QWidget *widget, std::function<void()> callback);
