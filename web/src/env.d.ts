/// <reference types="vite/client" />

// config/build.json, injected at build time.
declare const __QV_BUILD_CONFIG__: {
  product_name: string;
  version: string;
  description: string;
  app_identifier: string;
  fallback_passphrase: string;
  device_passphrase_prefix: string;
  scramble_key: string;
  default_admin_password: string;
  maker_name: string;
  maker_monogram: string;
  maker_description: string;
  helpline: string;
  email: string;
  address: string;
  website: string;
};
