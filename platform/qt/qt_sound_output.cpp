/*
 * Plays one sound file at a time with a media player that is made on the first Open that gets that
 * far and then reused. PlayFromStart needs a successful Open before it. While playing_ is set, the
 * first end or error from the player clears it and becomes an OnPlayEnd notice, so one play
 * reports at most once.
 */
#include "platform/qt/qt_sound_output.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace vqx::platform::qt {

QtSoundOutput::QtSoundOutput() = default;

QtSoundOutput::~QtSoundOutput() { Close(); }

Status QtSoundOutput::Open(const std::filesystem::path& file)
{
    // Closing first means that a failed Open leaves no sound open, not even the previous one.
    Close();
    const QFileInfo info(QString::fromStdString(file.string()));
    if (!info.isFile() || info.size() == 0)
        return Error{"No sound in " + file.string()};
    if (!player_) {
        if (QMediaDevices::audioOutputs().isEmpty())
            return Error{"This machine has no sound output"};
        audio_ = std::make_unique<QAudioOutput>();
        player_ = std::make_unique<QMediaPlayer>();
        // The player does not own the output. Since audio_ is declared before player_, the player
        // is destroyed first and never outlives it.
        player_->setAudioOutput(audio_.get());
        QObject::connect(player_.get(), &QMediaPlayer::mediaStatusChanged, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia && playing_) {
                // Cleared before the notice, so a handler may call PlayFromStart again without its
                // new flag being lost.
                playing_ = false;
                if (OnPlayEnd)
                    OnPlayEnd(PlayEnd::Successful);
            }
        });
        QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, [this](QMediaPlayer::Error, const QString&) {
            // An error outside a play, for instance while loading, sends no notice.
            if (!playing_)
                return;
            playing_ = false;
            if (OnPlayEnd)
                OnPlayEnd(PlayEnd::Failed);
        });
    }
    player_->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    if (player_->error() != QMediaPlayer::NoError)
        return Error{"Cannot play " + file.string()};
    open_ = true;
    return Status::Success();
}

Status QtSoundOutput::PlayFromStart()
{
    if (!open_)
        return Error{"No sound is open"};
    // Set before play(), so that an error raised during that call still counts as a failed play.
    playing_ = true;
    player_->setPosition(0);
    player_->play();
    return Status::Success();
}

void QtSoundOutput::Close()
{
    if (!open_)
        return;
    open_ = false;
    // Stopping on purpose is no end of play: the notice stays silent.
    playing_ = false;
    player_->stop();
    player_->setSource(QUrl());
}

}  // namespace vqx::platform::qt
