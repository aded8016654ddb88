/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_BUILD_COMMIT?: string;
  readonly VITE_APP_VERSION: string;
  readonly VITE_MAKER_SITE?: string;
}
