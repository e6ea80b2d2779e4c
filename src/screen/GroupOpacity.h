#pragma once

class QWidget;

// Shows a widget with its children at an opacity as one picture: the toolkit paints them
// into an off-screen picture and blends that (a QGraphicsOpacityEffect), again after every
// change inside. At full opacity the widget has no effect and costs nothing extra. Meant for
// parts that rarely change; what repaints every frame paints with its painter's opacity.
void setGroupOpacity(QWidget *widget, double opacity);
