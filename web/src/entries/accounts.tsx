import { bootPage } from '../shell/boot';

bootPage('accounts');
