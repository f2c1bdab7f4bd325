#include "common/jvm.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/java_calls.h"

namespace qvtest {

namespace {

JavaVM *vm = nullptr;
JNIEnv *jniEnv = nullptr;

jmethodID method(JNIEnv *e, jclass cls, const char *name, const char *descriptor) {
  jmethodID id = e->GetStaticMethodID(cls, name, descriptor);
  checkNoException(e, name);
  if (id == nullptr) fatal(std::string("no method ") + name);
  return id;
}

template <typename Array, typename Element>
Array toJava(JNIEnv *e, const std::vector<Element> *values, Array (JNIEnv::*make)(jsize),
             void (JNIEnv::*set)(Array, jsize, jsize, const Element *)) {
  if (values == nullptr) return nullptr;
  Array array = (e->*make)(static_cast<jsize>(values->size()));
  checkNoException(e, "making an array");
  (e->*set)(array, 0, static_cast<jsize>(values->size()), values->data());
  return array;
}

template <typename Array, typename Element>
void fromJava(JNIEnv *e, Array array, std::vector<Element> *values,
              void (JNIEnv::*get)(Array, jsize, jsize, Element *)) {
  if (values != nullptr && array != nullptr)
    (e->*get)(array, 0, static_cast<jsize>(values->size()), values->data());
}

std::vector<int> intsFrom(JNIEnv *e, jintArray array) {
  if (array == nullptr) return {};
  std::vector<int> out(static_cast<std::size_t>(e->GetArrayLength(array)));
  e->GetIntArrayRegion(array, 0, static_cast<jsize>(out.size()), out.data());
  return out;
}

// A method with an array argument that is read back, returning an int.
template <typename Array, typename Element>
int arrayCall(jmethodID id, const char *name, std::vector<Element> *values,
              Array (JNIEnv::*make)(jsize),
              void (JNIEnv::*set)(Array, jsize, jsize, const Element *),
              void (JNIEnv::*get)(Array, jsize, jsize, Element *)) {
  JNIEnv *e = jvm();
  Array array = toJava(e, values, make, set);
  const int status = e->CallStaticIntMethod(quorvane().cls, id, array);
  checkNoException(e, name);
  fromJava(e, array, values, get);
  e->DeleteLocalRef(array);
  return status;
}

// A method with an int array argument that is read back, returning an int array.
template <typename... Leading>
std::vector<int> regionCall(jmethodID id, const char *name, std::vector<int> *region,
                            Leading... leading) {
  JNIEnv *e = jvm();
  jintArray array = toJava(e, region, &JNIEnv::NewIntArray, &JNIEnv::SetIntArrayRegion);
  auto result =
      static_cast<jintArray>(e->CallStaticObjectMethod(quorvane().cls, id, leading..., array));
  checkNoException(e, name);
  fromJava(e, array, region, &JNIEnv::GetIntArrayRegion);
  std::vector<int> out = intsFrom(e, result);
  e->DeleteLocalRef(array);
  e->DeleteLocalRef(result);
  return out;
}

int plainCall(jmethodID id, const char *name) {
  JNIEnv *e = jvm();
  const int status = e->CallStaticIntMethod(quorvane().cls, id);
  checkNoException(e, name);
  return status;
}

}  // namespace

void fatal(const std::string &what) {
  std::fprintf(stderr, "jvm: %s\n", what.c_str());
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(1);
}

void checkNoException(JNIEnv *env, const char *what) {
  if (env->ExceptionCheck()) {
    env->ExceptionDescribe();
    fatal(std::string("Java exception in ") + what);
  }
}

void startJvm(const JvmSetup &setup) {
  if (vm != nullptr) return;
  std::string classPath = "-Djava.class.path=" + setup.classPath;
  std::vector<JavaVMOption> options{{classPath.data(), nullptr},
                                    {const_cast<char *>("-Xrs"), nullptr}};
  if (setup.checkJni) options.push_back({const_cast<char *>("-Xcheck:jni"), nullptr});
  JavaVMInitArgs args{};
  args.version = JNI_VERSION_1_8;
  args.nOptions = static_cast<jint>(options.size());
  args.options = options.data();
  args.ignoreUnrecognized = JNI_FALSE;
  if (JNI_CreateJavaVM(&vm, reinterpret_cast<void **>(&jniEnv), &args) != JNI_OK)
    fatal("cannot create the JVM");
}

JNIEnv *jvm() {
  if (jniEnv == nullptr) fatal("no JVM started");
  return jniEnv;
}

void loadLibrary(const std::string &path) {
  JNIEnv *e = jvm();
  jclass loader = e->FindClass("QuorvaneLoader");
  checkNoException(e, "QuorvaneLoader");
  jmethodID load = method(e, loader, "load", "(Ljava/lang/String;)V");
  jstring name = e->NewStringUTF(path.c_str());
  checkNoException(e, "NewStringUTF");
  e->CallStaticVoidMethod(loader, load, name);
  checkNoException(e, ("loading " + path).c_str());
  e->DeleteLocalRef(name);
  e->DeleteLocalRef(loader);
}

const QuorvaneMethods &quorvane() {
  static const QuorvaneMethods methods = [] {
    JNIEnv *e = jvm();
    jclass local = e->FindClass("Quorvane_");
    checkNoException(e, "Quorvane_");
    QuorvaneMethods m{};
    m.cls = static_cast<jclass>(e->NewGlobalRef(local));
    e->DeleteLocalRef(local);
    m.initCamera = method(e, m.cls, "InitCamera", "()[I");
    m.releaseCamera = method(e, m.cls, "ReleaseCamera", "()I");
    m.setUpCamera = method(e, m.cls, "SetUpCamera", "([I)I");
    m.runCocAsVideo = method(e, m.cls, "RunCOCAsVIDEO", "()I");
    m.stopCoc = method(e, m.cls, "StopCOC", "()I");
    m.acquire = method(e, m.cls, "Acquire", "([S)I");
    m.acquire8 = method(e, m.cls, "Acquire8", "([B)I");
    m.acquireRgb = method(e, m.cls, "AcquireRGB", "([I)I");
    m.whiteBalance = method(e, m.cls, "WhiteBalance", "([I)[I");
    m.autoMinMax = method(e, m.cls, "AutoMinMax", "(I[I)[I");
    return m;
  }();
  return methods;
}

// ---- The Java-style calls of java_calls.h ------------------------------------------

std::vector<int> initCamera() {
  JNIEnv *e = jvm();
  auto result =
      static_cast<jintArray>(e->CallStaticObjectMethod(quorvane().cls, quorvane().initCamera));
  checkNoException(e, "InitCamera");
  std::vector<int> out = intsFrom(e, result);
  e->DeleteLocalRef(result);
  return out;
}

int releaseCamera() { return plainCall(quorvane().releaseCamera, "ReleaseCamera"); }
int runCocAsVideo() { return plainCall(quorvane().runCocAsVideo, "RunCOCAsVIDEO"); }
int stopCoc() { return plainCall(quorvane().stopCoc, "StopCOC"); }

int setUpCamera(const std::vector<int> *values) {
  JNIEnv *e = jvm();
  jintArray array = toJava(e, values, &JNIEnv::NewIntArray, &JNIEnv::SetIntArrayRegion);
  const int status = e->CallStaticIntMethod(quorvane().cls, quorvane().setUpCamera, array);
  checkNoException(e, "SetUpCamera");
  e->DeleteLocalRef(array);
  return status;
}

int acquire(std::vector<short> *frame) {
  return arrayCall(quorvane().acquire, "Acquire", frame, &JNIEnv::NewShortArray,
                   &JNIEnv::SetShortArrayRegion, &JNIEnv::GetShortArrayRegion);
}

int acquire8(std::vector<signed char> *frame) {
  return arrayCall(quorvane().acquire8, "Acquire8", frame, &JNIEnv::NewByteArray,
                   &JNIEnv::SetByteArrayRegion, &JNIEnv::GetByteArrayRegion);
}

int acquireRgb(std::vector<int> *frame) {
  return arrayCall(quorvane().acquireRgb, "AcquireRGB", frame, &JNIEnv::NewIntArray,
                   &JNIEnv::SetIntArrayRegion, &JNIEnv::GetIntArrayRegion);
}

std::vector<int> whiteBalance(std::vector<int> *region) {
  return regionCall(quorvane().whiteBalance, "WhiteBalance", region);
}

std::vector<int> autoMinMax(int proportional, std::vector<int> *region) {
  return regionCall(quorvane().autoMinMax, "AutoMinMax", region, static_cast<jint>(proportional));
}

}  // namespace qvtest
