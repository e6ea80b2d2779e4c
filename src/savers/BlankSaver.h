#pragma once

#include "savers/Saver.h"

// The smallest saver: an opaque black box of the area's size.
class BlankSaver : public Saver
{
    Q_OBJECT
public:
    using Saver::Saver;

    void setUp(QSizeF size) override;
    void afterFirstFrame() override;
    void paint(QPainter &painter, QSizeF size) override;
    bool paintsOpaquely() const override { return true; }
};
