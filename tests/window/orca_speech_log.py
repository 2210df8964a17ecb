"""A speech server for the screen reader that speaks into a file: one utterance a line.

The screen reader imports it by name (orca_customizations.py names it); the file is the one in
TOKINURA_SPEECH_LOG. Each line is written whole and flushed, so a reader sees an utterance
complete or not at all. Key echo and characters come as the words the screen reader would
speak for them.
"""
import os

from orca import chnames
from orca import speechserver


def _one_line(text):
    return " ".join(str(text).split())


class SpeechServer(speechserver.SpeechServer):
    _server = None

    @staticmethod
    def getFactoryName():
        return "Speech log"

    @staticmethod
    def getSpeechServers():
        return [SpeechServer._get()]

    @staticmethod
    def getSpeechServer(info=None):
        return SpeechServer._get()

    @staticmethod
    def shutdownActiveServers():
        if SpeechServer._server is not None:
            SpeechServer._server.shutdown()

    @staticmethod
    def _get():
        if SpeechServer._server is None:
            SpeechServer._server = SpeechServer()
        return SpeechServer._server

    def __init__(self):
        super().__init__()
        self._file = None

    def _write(self, text):
        line = _one_line(text)
        if not line:
            return
        if self._file is None:
            path = os.environ.get("TOKINURA_SPEECH_LOG")
            if not path:
                return
            self._file = open(path, "a", encoding="utf-8")
        self._file.write(line + "\n")
        self._file.flush()

    def getInfo(self):
        return [self.getFactoryName(), "speech-log"]

    def getVoiceFamilies(self):
        return []

    def speak(self, text=None, acss=None, interrupt=True):
        if text:
            self._write(text)

    def speakCharacter(self, character, acss=None):
        name = chnames.getCharacterName(character)
        self._write(name or character)

    def speakKeyEvent(self, event, acss=None):
        self._write("%s %s" % (event.getKeyName(), event.getLockingStateString()))

    def sayAll(self, utteranceIterator, progressCallback):
        last = None
        for context, _acss in utteranceIterator:
            self._write(context.utterance)
            progressCallback(context, speechserver.SayAllContext.PROGRESS)
            last = context
        if last is not None:
            progressCallback(last, speechserver.SayAllContext.COMPLETED)

    def stop(self):
        pass

    def shutdown(self):
        if self._file is not None:
            self._file.close()
            self._file = None
        SpeechServer._server = None

    def reset(self, text=None, acss=None):
        pass
