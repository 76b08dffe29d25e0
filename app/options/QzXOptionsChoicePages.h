// The option pages made of choices: display and wallpaper (two radio groups
// each), download (port, speed, naming), JPEG level and the magic wand's
// tolerance.
#pragma once

#include "app/options/QzXOptionsPage.h"
#include "app/options/QzXOptionsPages.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QSlider;

// Two radio groups over two settings.
class QzXOptionsTwoChoicesPage : public QzXOptionsPage
{
public:
    struct Group {
        int id;
        QString title;
        QStringList labels;
    };
    QzXOptionsTwoChoicesPage(QzXOptionsTwoChoices& values, const QzXVelmoraConfig& config,
                             unsigned titleId, Group first, Group second, QWidget* parent);

    // Thumbnail captions (113) and the size new picture windows open at (115).
    static QzXOptionsTwoChoicesPage* Display(QzXOptionsTwoChoices& values,
                                             const QzXVelmoraConfig& config, QWidget* parent);
    // Wallpaper placement (112) and colours (114).
    static QzXOptionsTwoChoicesPage* Wallpaper(QzXOptionsTwoChoices& values,
                                               const QzXVelmoraConfig& config, QWidget* parent);

protected:
    void OnFirstShow() override;

private:
    QzXOptionsTwoChoices& m_values;
    const QzXVelmoraConfig& m_config;
    QButtonGroup* m_first;
    QButtonGroup* m_second;
};

class QzXOptionsDownloadPage : public QzXOptionsPage
{
public:
    static constexpr int kIdPort = 110;
    static constexpr int kIdSpeed = 111;
    static constexpr int kIdNaming = 112;

    QzXOptionsDownloadPage(QzXOptionsDownload& values, const QzXVelmoraConfig& config,
                           QWidget* parent);

protected:
    void OnFirstShow() override;

private:
    QzXOptionsDownload& m_values;
    const QzXVelmoraConfig& m_config;
    QComboBox* m_port;
    QComboBox* m_speed;
    QButtonGroup* m_naming;
};

class QzXOptionsJpegPage : public QzXOptionsPage
{
public:
    static constexpr int kIdLevel = 110;

    QzXOptionsJpegPage(QzXOptionsJpeg& values, const QzXVelmoraConfig& config, QWidget* parent);

protected:
    void OnFirstShow() override;

private:
    QzXOptionsJpeg& m_values;
    const QzXVelmoraConfig& m_config;
    QButtonGroup* m_level;
};

class QzXOptionsWandPage : public QzXOptionsPage
{
public:
    static constexpr int kIdEdit = 1872;
    static constexpr int kIdSlider = 1871;
    static constexpr int kMaxTolerance = 255;

    QzXOptionsWandPage(QzXOptionsWand& values, const QzXVelmoraConfig& config, QWidget* parent);
    // The edit must hold a whole number from 0 to 255.
    bool Check(QString* message, QWidget** focus) override;

protected:
    void OnFirstShow() override;

private:
    QzXOptionsWand& m_values;
    const QzXVelmoraConfig& m_config;
    QLineEdit* m_edit;
    QSlider* m_slider;
    bool m_settingSlider = false;
};
