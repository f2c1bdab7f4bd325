// The one embedded JVM of a test or benchmark process, the library loaded into it
// through the loader class, and the methods of Quorvane_. The Java-style calls of
// common/java_calls.h are made through it. Any failure here ends the process: nothing
// can run without the JVM, the class or the library.
#pragma once

#include <jni.h>

#include <string>

namespace qvtest {

struct JvmSetup {
  std::string classPath;  // the library's jar and the loader's jar
  // -Xcheck:jni: on for tests, where every JNI warning fails the case; off for the
  // benchmarks, where its copies and comparisons of every array would dominate.
  bool checkJni = true;
};

// Starts the JVM; later calls leave the running one as it is.
void startJvm(const JvmSetup &setup);
// The running JVM's environment; fatal when none was started.
JNIEnv *jvm();
// Loads the library file at path (System.load, from QuorvaneLoader).
void loadLibrary(const std::string &path);

struct QuorvaneMethods {
  jclass cls;  // global reference to Quorvane_
  jmethodID initCamera, releaseCamera, setUpCamera, runCocAsVideo, stopCoc, acquire, acquire8,
      acquireRgb, whiteBalance, autoMinMax;
};
// The methods of Quorvane_, resolved on first use.
const QuorvaneMethods &quorvane();

// Prints "what" and ends the process with status 1.
[[noreturn]] void fatal(const std::string &what);
// Fatal when a Java exception is pending after `what`.
void checkNoException(JNIEnv *env, const char *what);

}  // namespace qvtest
